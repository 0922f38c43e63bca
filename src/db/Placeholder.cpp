namespace kestrel::db {}
