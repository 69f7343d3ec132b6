# The one recipe every test is registered with.
#
#   vorlane_add_test(NAME
#       LABELS label...         unit, dialog or end-to-end; and slow for a test of
#                               more than about 10 s, which a quick run leaves out
#                               with ctest -LE slow
#       [SOURCES file...]       a Qt Test program built from these (NAME.cpp when
#                               neither SOURCES nor COMMAND is given)
#       [LIBRARIES target...]   what the program links besides Qt Test and the
#                               shared test support
#       [COMMAND arg...]        a command to run in place of a program (a script,
#                               or a program built apart); exit status 77 says
#                               that this machine cannot run it
#       [TIMEOUT seconds]       a hang is a failure too, well before ctest's 1500 s
#       [RUN_SERIAL]            alone, with no other test beside it: it measures
#                               sound or idle CPU, which a busy machine distorts
#       [RESOURCE_LOCK name...] never beside another test that holds one of these
#   )
#
# A program runs with a home folder of its own in the build tree, so that what
# Qt's test mode keeps there (the dialog's remembered channel) is no other
# test's when they run side by side, and a person's own settings stay untouched.
set(VORLANE_TEST_LABELS unit dialog end-to-end slow)

function(vorlane_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 test "RUN_SERIAL" "TIMEOUT"
                          "LABELS;SOURCES;LIBRARIES;COMMAND;RESOURCE_LOCK")
    vorlane_check_test_arguments(${name})
    if(test_COMMAND)
        add_test(NAME ${name} COMMAND ${test_COMMAND})
        set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    else()
        if(NOT test_SOURCES)
            set(test_SOURCES ${name}.cpp)
        endif()
        add_executable(${name} ${test_SOURCES})
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
        target_link_libraries(${name}
            PRIVATE ${test_LIBRARIES} vorlane_test_support Qt6::Test vorlane_warnings)
        vorlane_reuse_test_pch(${name} "${test_LIBRARIES}")
        add_test(NAME ${name} COMMAND ${name})
        set(home ${CMAKE_CURRENT_BINARY_DIR}/${name}.home)
        file(MAKE_DIRECTORY ${home})
        # No display needed: Qt draws offscreen.
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home}")
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${test_LABELS}")
    if(test_TIMEOUT)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${test_TIMEOUT})
    endif()
    if(test_RUN_SERIAL)
        set_tests_properties(${name} PROPERTIES RUN_SERIAL ON)
    endif()
    if(test_RESOURCE_LOCK)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${test_RESOURCE_LOCK}")
    endif()
endfunction()

# A wrong call fails the configure, with what to write instead.
macro(vorlane_check_test_arguments name)
    if(test_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "vorlane_add_test(${name}): unknown arguments ${test_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT test_LABELS)
        message(FATAL_ERROR "vorlane_add_test(${name}): give it LABELS among ${VORLANE_TEST_LABELS}")
    endif()
    foreach(label IN LISTS test_LABELS)
        if(NOT label IN_LIST VORLANE_TEST_LABELS)
            message(FATAL_ERROR "vorlane_add_test(${name}): the label ${label} is none of ${VORLANE_TEST_LABELS}")
        endif()
    endforeach()
    if(test_COMMAND AND (test_SOURCES OR test_LIBRARIES))
        message(FATAL_ERROR "vorlane_add_test(${name}): a COMMAND takes no SOURCES or LIBRARIES")
    endif()
endmacro()

# Every test program includes Qt Test, which brings the whole of Qt Core, and
# parsing it was most of each program's compile. So it is compiled once, as a
# precompiled header, by the first program of a folder that links a given set
# of libraries, and the others of the folder that link the same reuse it. GCC
# takes a precompiled header only where the macros it reads are defined alike,
# and those come from the folder (Qt Test names it) and from what the program
# links (Qt Widgets, FluidSynth's flags).
function(vorlane_reuse_test_pch name libraries)
    list(SORT libraries)
    string(MD5 key "${CMAKE_CURRENT_SOURCE_DIR};${libraries}")
    get_property(owner GLOBAL PROPERTY vorlane_test_pch_${key})
    if(owner)
        target_precompile_headers(${name} REUSE_FROM ${owner})
    else()
        set_property(GLOBAL PROPERTY vorlane_test_pch_${key} ${name})
        target_precompile_headers(${name} PRIVATE <QtTest>)
    endif()
    # The file AUTOMOC adds is next to empty when the moc output is included by
    # the test itself, and loading the precompiled header took 3 s of it.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
