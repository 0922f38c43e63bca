# The compiler warnings of Kestrel's own code, included by the project and by the fuzz targets'
# project (tests/fuzz). Qt's headers come in through imported targets as system headers, so they
# are not warned about.
#
# KESTREL_WERROR makes every warning an error. The CI run turns it on (.ci/run sets
# KESTREL_WERROR=1, which scripts/build.sh passes on); a developer's build keeps it off, so that
# a newer compiler's new warning does not stop it.
option(KESTREL_WERROR "Treat compiler warnings as errors" OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-Wall -Wextra -Wshadow -Wold-style-cast -Wnon-virtual-dtor
                        -Woverloaded-virtual -Wcast-qual -Wformat=2 -Wmissing-declarations
                        -Wimplicit-fallthrough -Wextra-semi -Wundef -Wzero-as-null-pointer-constant)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wduplicated-cond -Wduplicated-branches -Wlogical-op)
    endif()
    if(KESTREL_WERROR)
        add_compile_options(-Werror)
    endif()
endif()
