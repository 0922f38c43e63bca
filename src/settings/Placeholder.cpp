namespace kestrel::settings {}
