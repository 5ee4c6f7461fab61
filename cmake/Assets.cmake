# The streaming-assets folder of a build: what an installed game would ship beside the
# executable. Files are copied from assets/; the packaged record store is generated from
# its schema so that the repository holds text, not a binary database.
set(LUMAPIP_ASSETS_DIR ${CMAKE_BINARY_DIR}/StreamingAssets)
file(GLOB_RECURSE lumapip_asset_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set(lumapip_asset_outputs "")
foreach(src IN LISTS lumapip_asset_files)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/assets ${src})
  if(rel MATCHES "\\.sql$")
    continue()
  endif()
  set(out ${LUMAPIP_ASSETS_DIR}/${rel})
  add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${out}
    DEPENDS ${src} VERBATIM)
  list(APPEND lumapip_asset_outputs ${out})
endforeach()
add_custom_target(lumapip_assets ALL DEPENDS ${lumapip_asset_outputs})
add_dependencies(lumapip lumapip_assets)
