# The Markdown answers once more for each set of system fonts a machine may have, offered through a
# generated fontconfig file: code must be monospace whichever monospace family is installed, and the
# suite must pass with none. fonts-noto-core is there in every set; Noto's two monospace families come
# with fonts-noto-mono into the same folder, so the other sets reject their files.
set(noto /usr/share/fonts/truetype/noto)
set(without_noto_mono "<glob>${noto}/NotoSansMono-*</glob><glob>${noto}/NotoMono-*</glob>")

# name: the test's suffix; package: what provides `font_file`, checked before the test is enabled.
function(tolvik_font_variant name package font_file extra_dir rejects)
  set(variant_dirs "  <dir>${noto}</dir>")
  if(extra_dir)
    string(APPEND variant_dirs "\n  <dir>${extra_dir}</dir>")
  endif()
  set(variant_rejects "${rejects}")
  set(variant_cache ${CMAKE_CURRENT_BINARY_DIR}/fontconfig/cache)
  set(conf ${CMAKE_CURRENT_BINARY_DIR}/fontconfig/${name}.conf)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/data/fontconfig/fonts.conf.in ${conf} @ONLY)
  set(test widgets/tst_markdown_answers/fonts_${name})
  add_test(NAME ${test} COMMAND widgets_tst_markdown_answers)
  set_tests_properties(${test} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;FONTCONFIG_FILE=${conf}"
    TIMEOUT 300 LABELS widgets)
  if(NOT EXISTS ${noto}/NotoSans-Regular.ttf OR NOT EXISTS ${font_file})
    set(packages fonts-noto-core ${package})
    list(REMOVE_DUPLICATES packages)
    list(JOIN packages " and " packages)
    message(STATUS "${test} does not run: it needs ${packages} (scripts/install-deps.sh)")
    set_tests_properties(${test} PROPERTIES DISABLED TRUE)
  endif()
endfunction()

tolvik_font_variant(noto_mono fonts-noto-mono ${noto}/NotoSansMono-Regular.ttf "" "")
tolvik_font_variant(dejavu fonts-dejavu-core /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
                    /usr/share/fonts/truetype/dejavu "${without_noto_mono}")
tolvik_font_variant(liberation fonts-liberation /usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf
                    /usr/share/fonts/truetype/liberation "${without_noto_mono}")
tolvik_font_variant(no_monospace fonts-noto-core ${noto}/NotoSans-Regular.ttf "" "${without_noto_mono}")
