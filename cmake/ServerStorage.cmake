# The server's default file store, beside its executable: the game's tile pictures under the
# default bucket, laid out as the game's web file store asks for them
# (storage/lumapip-pictures/Images/N.png). Copied from assets/Images, the one checked-in copy.
set(LUMAPIP_SERVER_STORAGE_DIR ${CMAKE_BINARY_DIR}/storage)
file(GLOB lumapip_server_pictures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/Images/*.png)
set(lumapip_server_storage_outputs "")
foreach(src IN LISTS lumapip_server_pictures)
  get_filename_component(name ${src} NAME)
  set(out ${LUMAPIP_SERVER_STORAGE_DIR}/lumapip-pictures/Images/${name})
  add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${out}
    DEPENDS ${src} VERBATIM)
  list(APPEND lumapip_server_storage_outputs ${out})
endforeach()
add_custom_target(lumapip_server_storage ALL DEPENDS ${lumapip_server_storage_outputs})
add_dependencies(lumapip-server lumapip_server_storage)
