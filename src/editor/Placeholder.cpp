namespace kestrel::editor {}
