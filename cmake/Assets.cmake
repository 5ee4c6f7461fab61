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

# The packaged record store, built from its schema by the sqlite3 shell. It is written
# under a temporary name and renamed, so an interrupted build never leaves a half-made
# database that a later build would take as up to date.
find_program(LUMAPIP_SQLITE3_SHELL sqlite3 REQUIRED)
set(lumapip_record_store ${LUMAPIP_ASSETS_DIR}/LumoDb.db)
set(lumapip_record_store_schema ${CMAKE_SOURCE_DIR}/assets/LumoDb.sql)
add_custom_command(OUTPUT ${lumapip_record_store}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LUMAPIP_ASSETS_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${lumapip_record_store}.building
  COMMAND ${LUMAPIP_SQLITE3_SHELL} -bail ${lumapip_record_store}.building ".read '${lumapip_record_store_schema}'"
  COMMAND ${CMAKE_COMMAND} -E rename ${lumapip_record_store}.building ${lumapip_record_store}
  DEPENDS ${lumapip_record_store_schema}
  COMMENT "Generating the packaged record store LumoDb.db"
  VERBATIM)
list(APPEND lumapip_asset_outputs ${lumapip_record_store})

# The game's type ships with it, so that it draws the same on a machine (or a phone) with no
# fonts installed: Comfortaa and DejaVu Sans from Debian's fonts-comfortaa and
# fonts-dejavu-core, each with its package's copyright file, which holds the licence.
set(lumapip_fonts_dir ${LUMAPIP_ASSETS_DIR}/Fonts)
set(lumapip_font_sources
  /usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf
  /usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
foreach(font IN LISTS lumapip_font_sources)
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "The font ${font} is missing: run scripts/install-deps.sh")
  endif()
  get_filename_component(name ${font} NAME)
  add_custom_command(OUTPUT ${lumapip_fonts_dir}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${font} ${lumapip_fonts_dir}/${name} DEPENDS ${font} VERBATIM)
  list(APPEND lumapip_asset_outputs ${lumapip_fonts_dir}/${name})
endforeach()
foreach(licence IN ITEMS "comfortaa;Comfortaa" "dejavu-core;DejaVu")
  list(GET licence 0 package)
  list(GET licence 1 family)
  set(src /usr/share/doc/fonts-${package}/copyright)
  set(out ${lumapip_fonts_dir}/${family}-licence.txt)
  add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${out}
    DEPENDS ${src} VERBATIM)
  list(APPEND lumapip_asset_outputs ${out})
endforeach()

# The translations: each po/<language>.po compiled by msgfmt into Locale/<language>.mo,
# which the game reads itself (screens/Language.cpp). --check refuses a translation whose
# format or plural forms do not match its English text.
find_program(LUMAPIP_MSGFMT msgfmt REQUIRED)
file(GLOB lumapip_po_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
foreach(po IN LISTS lumapip_po_files)
  get_filename_component(language ${po} NAME_WE)
  set(out ${LUMAPIP_ASSETS_DIR}/Locale/${language}.mo)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LUMAPIP_ASSETS_DIR}/Locale
    COMMAND ${LUMAPIP_MSGFMT} --check -o ${out}.building ${po}
    COMMAND ${CMAKE_COMMAND} -E rename ${out}.building ${out}
    DEPENDS ${po} COMMENT "Compiling the ${language} catalog" VERBATIM)
  list(APPEND lumapip_asset_outputs ${out})
endforeach()

add_custom_target(lumapip_assets ALL DEPENDS ${lumapip_asset_outputs})
add_dependencies(${LUMAPIP_GAME_TARGET} lumapip_assets)
