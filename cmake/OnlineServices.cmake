# The maker's hosts, pages and support address: the one place where they are
# configured. Every default lies under the reserved ".invalid" top-level
# domain, which the program never contacts, so a default build sends nothing
# anywhere. Hosts are "host" or "host:port" (always https); at run time
# TARSEL_API_HOST, TARSEL_SITE_HOST and TARSEL_PRODUCT_HOST override them.
set(TARSEL_API_HOST "api.lumevo.invalid" CACHE STRING "Host of the endpoint-discovery service")
set(TARSEL_SITE_HOST "www.lumevo.invalid" CACHE STRING "Host of the maker's web site (default service endpoints)")
set(TARSEL_PRODUCT_HOST "products.lumevo.invalid" CACHE STRING "Host of the photo-submission service")
set(TARSEL_SUPPORT_EMAIL "support@lumevo.invalid" CACHE STRING "The maker's support e-mail address")
set(TARSEL_TUTORIALS_URL "https://www.lumevo.invalid/tutorials" CACHE STRING "The maker's video-tutorials page")
set(TARSEL_LICENSE_URL "https://www.lumevo.invalid/eula" CACHE STRING "The maker's end-user licence agreement page")

foreach(value IN ITEMS TARSEL_API_HOST TARSEL_SITE_HOST TARSEL_PRODUCT_HOST TARSEL_SUPPORT_EMAIL
                       TARSEL_TUTORIALS_URL TARSEL_LICENSE_URL)
  if(${value} MATCHES "[\"\\\\ \n]")
    message(FATAL_ERROR "${value} holds a quote, backslash or blank: '${${value}}'")
  endif()
endforeach()

set(TARSEL_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/src/online/service_config.h.in
               ${TARSEL_GENERATED_DIR}/online/service_config.h @ONLY)
