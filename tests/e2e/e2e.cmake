# End-to-end tests: the real program in a real X server (Xvfb), driven by
# real key events (xdotool). Each script starts an X server, a settings
# folder and a bus of its own, so they run side by side.
find_program(XVFB Xvfb)
find_program(XDOTOOL xdotool)
if(XVFB AND XDOTOOL)
    foreach(t save_and_close new_window font_dialog legacy_codepage)
        add_test(NAME e2e_${t}
                 COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/${t}.sh" "$<TARGET_FILE:scrivlet>")
        set_tests_properties(e2e_${t} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
    add_test(NAME e2e_save_faults
             COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/save_faults.sh" "$<TARGET_FILE:scrivlet>"
                     "$<TARGET_FILE:kill_on_create>")
    set_tests_properties(e2e_save_faults PROPERTIES TIMEOUT 180 LABELS e2e)
    find_program(OPENBOX openbox)
    if(OPENBOX)
        foreach(t geometry_with_wm file_viewer search_find menus_after_dialogs restore_defaults_with_wm command_line
                  accessibility_tree recovery shell_script)
            add_test(NAME e2e_${t}
                     COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/${t}.sh" "$<TARGET_FILE:scrivlet>")
            set_tests_properties(e2e_${t} PROPERTIES TIMEOUT 180 LABELS e2e)
        endforeach()
        # A drop from another program, through the X server's drag protocol.
        add_test(NAME e2e_drop_file
                 COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/drop_file.sh" "$<TARGET_FILE:scrivlet>"
                         "$<TARGET_FILE:drag_source>")
        set_tests_properties(e2e_drop_file PROPERTIES TIMEOUT 180 LABELS e2e)
        # The About box's frame, under openbox and under IceWM.
        find_program(ICEWM icewm)
        if(ICEWM)
            add_test(NAME e2e_about_box_frame
                     COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/about_box_frame.sh" "$<TARGET_FILE:scrivlet>" "${ICEWM}")
            set_tests_properties(e2e_about_box_frame PROPERTIES TIMEOUT 180 LABELS e2e)
        else()
            message(WARNING "icewm missing: the About box's frame test is left out")
        endif()
        # setup, started from the kit folder that the build makes.
        add_test(NAME e2e_setup_run COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/setup_run.sh" "${CMAKE_BINARY_DIR}/kit")
        # Its exit status is checked, so the D-Bus library's own buffer is not a leak.
        set_tests_properties(e2e_setup_run PROPERTIES TIMEOUT 180 LABELS e2e
            ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp")
    endif()
    # The two that kill and restart the program many times.
    set_property(TEST e2e_save_faults APPEND PROPERTY LABELS slow)
    if(TEST e2e_recovery)
        set_property(TEST e2e_recovery APPEND PROPERTY LABELS slow)
    endif()
else()
    message(WARNING "Xvfb or xdotool missing: the end-to-end tests are left out")
endif()
