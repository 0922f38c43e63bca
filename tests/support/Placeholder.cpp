namespace kestrel::test {}
