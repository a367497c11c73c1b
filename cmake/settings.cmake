# Build settings: where the program finds its servers. Every default points at the bundled
# vendor server on loopback; a host may carry a port so that the server runs without root.
set(QUELVAR_SERVER_HOST "127.0.0.1:8660" CACHE STRING "Primary vendor server host[:port]")
set(QUELVAR_BACKUP_HOST "127.0.0.1:8661" CACHE STRING "Fallback vendor server host[:port]")
set(QUELVAR_PAIPAI_SEARCH_HOST "127.0.0.1:8662" CACHE STRING "Paipai search endpoint host[:port]")
set(QUELVAR_VENDOR_SITE_URL "http://127.0.0.1:8660" CACHE STRING "Vendor site opened by the link label")
set(QUELVAR_SHOP_HOST "127.0.0.1:8663" CACHE STRING "Host of shop pages linked from result pages")
set(QUELVAR_IMAGE_HOST "127.0.0.1:8663" CACHE STRING "Host of goods pictures and icons in result pages")
set(QUELVAR_QQSTATUS_HOST "127.0.0.1:8663" CACHE STRING "Host of the online-status picture")
set(QUELVAR_COUNTER_SCRIPT_URL "http://127.0.0.1:8663/counter/stat.js" CACHE STRING "Counter script")
set(QUELVAR_COUNTER_HOME_URL "http://127.0.0.1:8663/counter/" CACHE STRING "Counter home page")
set(QUELVAR_COUNTER_IMAGE_URL "http://127.0.0.1:8663/counter/stat.gif" CACHE STRING "Counter picture")
# Off for a program that the package manager installs (the .deb): 更新程序 then opens the vendor
# site instead of replacing a file that belongs to the package.
option(QUELVAR_SELF_UPDATE "The program downloads its updates and replaces its own file" ON)
set(QUELVAR_UPDATE_PUBLIC_KEY "" CACHE STRING "Vendor's Ed25519 public key, 64 hex digits (empty: made at build time for the demo)")

include(${CMAKE_CURRENT_LIST_DIR}/update_demo_key.cmake)

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
