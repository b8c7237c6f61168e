# Included by CTest before the tests run: lists a GoogleTest program's tests and writes one CTest
# test per suite into a file the caller includes. A process per suite instead of per case: a
# suite's fixtures (servers, trees, pools) are made once, and a thousand process starts are saved
# per build.
#
# vantreel_add_suite_tests(PROGRAM SOURCE_DIR PREFIX SELECT TIMEOUT CTEST_FILE): tests are named
# PREFIX.Suite; SELECT, when not empty, is a regular expression over "Suite.Case" and only the
# matching cases run (a build that checks a few).
#
# A suite named in VANTREEL_PER_CASE_SUITES is the exception: each of its cases is a test of its
# own, PREFIX.Suite.Case, with its own time limit: cases that each start the program and wait on
# its windows (a loaded machine, many copies of the suite at once), or that each recolour and
# compare every page of the main window (two minutes a case under AddressSanitizer), take too long
# for one limit over them all.
set(VANTREEL_PER_CASE_SUITES VantreelStartBoxes StyleWindowOnBuiltInStyle/EveryColourAUserPicks Blocks/VantreelScenario)

function(vantreel_add_suite_tests program source_dir prefix select timeout ctest_file)
    execute_process(COMMAND "${program}" --gtest_list_tests
                    OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        file(WRITE "${ctest_file}" "add_test([==[${prefix}.LISTING_FAILED]==] [==[${program}]==] --gtest_list_tests)\n")
        return()
    endif()

    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites "")
    set(suite "")
    foreach(line IN LISTS lines)
        # "Suite.  # TypeParam = ..." starts a suite; "  Case  # GetParam() = ..." is one of its cases.
        string(REGEX REPLACE " *#.*" "" line "${line}")
        if(line STREQUAL "")
            continue()
        endif()
        if(line MATCHES "^ ")
            string(STRIP "${line}" case)
            set(name "${suite}.${case}")
            if(select STREQUAL "" OR name MATCHES "${select}")
                list(APPEND kept_${suite} "${name}")
            else()
                set(partial_${suite} TRUE)
            endif()
        else()
            string(REGEX REPLACE "\\.$" "" suite "${line}")
            list(APPEND suites "${suite}")
        endif()
    endforeach()

    set(content "")
    foreach(suite IN LISTS suites)
        if(NOT kept_${suite})
            continue()
        endif()
        # CTest reads this file without the project's policies: no IN_LIST.
        list(FIND VANTREEL_PER_CASE_SUITES "${suite}" per_case)
        if(per_case GREATER -1)
            foreach(name IN LISTS kept_${suite})
                string(APPEND content
                       "add_test([==[${prefix}.${name}]==] [==[${program}]==] [==[--gtest_filter=${name}]==])\n"
                       "set_tests_properties([==[${prefix}.${name}]==] PROPERTIES ENVIRONMENT "
                       "[==[VANTREEL_SOURCE_DIR=${source_dir}]==] TIMEOUT ${timeout})\n")
            endforeach()
            continue()
        endif()
        if(partial_${suite})
            list(JOIN kept_${suite} ":" filter)
        else()
            set(filter "${suite}.*")
        endif()
        string(APPEND content
               "add_test([==[${prefix}.${suite}]==] [==[${program}]==] [==[--gtest_filter=${filter}]==])\n"
               "set_tests_properties([==[${prefix}.${suite}]==] PROPERTIES ENVIRONMENT "
               "[==[VANTREEL_SOURCE_DIR=${source_dir}]==] TIMEOUT ${timeout})\n")
    endforeach()
    file(WRITE "${ctest_file}" "${content}")
endfunction()
