# The Debian package, made by `cpack -G DEB` in a build configured for the prefix /usr
# (scripts/package.sh). The library dependencies come from dpkg-shlibdeps; the client library,
# which the program loads at run time, is named here, and so are Qt's own translations
# (qtbase_ru.qm ...), which it loads so that Qt's dialogs and buttons speak the interface's
# language.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quillon)
set(CPACK_PACKAGE_CONTACT "Quillon <kestrel@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillon <kestrel@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://kestrel.example.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, qt6-translations-l10n")
# The embedded engine, for database paths without a server part: the one of the client library's
# version (Engine13 of Firebird 4 where the release has it, as Debian 13; Engine12 on Debian 12).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "firebird4.0-server-core | firebird3.0-server-core")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "editor of the SQL privileges of a Firebird database
Kestrel is a desktop tool for the administrator of a Firebird (or InterBase)
server. It edits the SQL privileges that the server's users hold on the tables,
views and stored procedures of one database: one row per object, one check box
per privilege, every change sent at once as one GRANT or REVOKE, and a set of
privileges granted to or revoked from many rows at once.")

include(CPack)
