namespace kestrel::ui::rows {}
