# The public key the program trusts for updates. Without a vendor key (QUELVAR_UPDATE_PUBLIC_KEY
# empty) a demo key pair is made once, inside the build directory and never in the source tree;
# scripts/make-demo-update.sh signs the demo update with its private half.
set(QUELVAR_UPDATE_DEMO_PRIVATE_KEY "")
if(QUELVAR_UPDATE_PUBLIC_KEY STREQUAL "")
  set(_demo_dir ${CMAKE_BINARY_DIR}/update-demo-key)
  set(QUELVAR_UPDATE_DEMO_PRIVATE_KEY ${_demo_dir}/update-private.pem)
  find_program(QUELVAR_OPENSSL_TOOL openssl)
  if(NOT QUELVAR_OPENSSL_TOOL)
    message(FATAL_ERROR "The openssl tool makes the demo update key; install it or set QUELVAR_UPDATE_PUBLIC_KEY")
  endif()
  if(NOT EXISTS ${QUELVAR_UPDATE_DEMO_PRIVATE_KEY})
    file(MAKE_DIRECTORY ${_demo_dir})
    execute_process(COMMAND ${QUELVAR_OPENSSL_TOOL} genpkey -algorithm ed25519 -out ${QUELVAR_UPDATE_DEMO_PRIVATE_KEY}
                    RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT _rc EQUAL 0)
      file(REMOVE ${QUELVAR_UPDATE_DEMO_PRIVATE_KEY})
      message(FATAL_ERROR "Could not make the demo update key in ${_demo_dir}")
    endif()
    file(CHMOD ${QUELVAR_UPDATE_DEMO_PRIVATE_KEY} PERMISSIONS OWNER_READ OWNER_WRITE)
  endif()
  execute_process(COMMAND ${QUELVAR_OPENSSL_TOOL} pkey -in ${QUELVAR_UPDATE_DEMO_PRIVATE_KEY} -pubout -outform DER
                          -out ${_demo_dir}/update-public.der
                  RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
  file(READ ${_demo_dir}/update-public.der _der HEX)
  # An Ed25519 SubjectPublicKeyInfo is a fixed 12-byte prefix followed by the 32-byte key.
  string(LENGTH "${_der}" _len)
  if(NOT _rc EQUAL 0 OR NOT _len EQUAL 88 OR NOT _der MATCHES "^302a300506032b6570032100")
    message(FATAL_ERROR "The demo update key in ${_demo_dir} is unreadable; delete the folder and configure again")
  endif()
  string(SUBSTRING "${_der}" 24 64 _demo_public)
  file(WRITE ${_demo_dir}/update-public.hex "${_demo_public}\n")
  # A plain variable over the empty cache entry: what build_settings.h gets, the cache stays empty.
  set(QUELVAR_UPDATE_PUBLIC_KEY ${_demo_public})
  message(STATUS "Update key: demo key pair in ${_demo_dir}")
elseif(NOT QUELVAR_UPDATE_PUBLIC_KEY MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "QUELVAR_UPDATE_PUBLIC_KEY must be 64 hex digits (a raw Ed25519 public key)")
else()
  string(LENGTH "${QUELVAR_UPDATE_PUBLIC_KEY}" _len)
  if(NOT _len EQUAL 64)
    message(FATAL_ERROR "QUELVAR_UPDATE_PUBLIC_KEY must be 64 hex digits (a raw Ed25519 public key)")
  endif()
endif()
