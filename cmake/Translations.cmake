# Generates the four message sets from assets/translations/messages_<lang>.json.
function(tolvik_generate_localizations target)
  set(dir ${PROJECT_SOURCE_DIR}/assets/translations)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(inputs ${dir}/messages_ar.json ${dir}/messages_en.json ${dir}/messages_tr.json ${dir}/messages_tw.json)
  add_custom_command(
    OUTPUT ${out}/app_localizations_generated.h ${out}/app_localizations_generated.cpp
    COMMAND ${CMAKE_COMMAND} -DIN_DIR=${dir} -DOUT_DIR=${out} -P ${PROJECT_SOURCE_DIR}/cmake/GenerateLocalizations.cmake
    DEPENDS ${inputs} ${PROJECT_SOURCE_DIR}/cmake/GenerateLocalizations.cmake
    COMMENT "Generating message sets")
  target_sources(${target} PRIVATE ${out}/app_localizations_generated.h ${out}/app_localizations_generated.cpp)
  target_include_directories(${target} PUBLIC ${out})
endfunction()
