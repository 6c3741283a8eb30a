# Translation tables: every *.strings file of resources/<code>.lproj/ is joined into the one
# Localizable.strings table that the program reads, so each area of the code keeps its own file.
file(GLOB QNT_LPROJ_DIRS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/resources/*.lproj)
set(QNT_RESOURCE_OUTPUTS)
foreach(dir ${QNT_LPROJ_DIRS})
    get_filename_component(lproj ${dir} NAME)
    file(GLOB fragments CONFIGURE_DEPENDS ${dir}/*.strings)
    list(SORT fragments)
    set(out ${QNT_SHARE_DIR}/${lproj}/Localizable.strings)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DIN=${fragments}" -P ${CMAKE_SOURCE_DIR}/cmake/JoinFiles.cmake
        DEPENDS ${fragments} ${CMAKE_SOURCE_DIR}/cmake/JoinFiles.cmake
        COMMENT "Joining ${lproj} translation table"
        VERBATIM)
    list(APPEND QNT_RESOURCE_OUTPUTS ${out})
endforeach()

# Info.plist with the version from the project.
configure_file(${CMAKE_SOURCE_DIR}/resources/Info.plist.in ${QNT_SHARE_DIR}/Info.plist @ONLY)

# Other resources (images) are copied as they are.
file(GLOB QNT_IMAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/images/*)
foreach(img ${QNT_IMAGES})
    get_filename_component(n ${img} NAME)
    configure_file(${img} ${QNT_SHARE_DIR}/${n} COPYONLY)
endforeach()

add_custom_target(qnt_resources ALL DEPENDS ${QNT_RESOURCE_OUTPUTS})
