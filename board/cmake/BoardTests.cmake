# Host tests of the board programs, and the same checks against the armel
# cross-build run under qemu-arm.

find_program(BOARD_READELF_PROGRAM NAMES readelf REQUIRED)

add_library(boardtestsupport STATIC
  testing/BoardProgramTest.cpp
  testing/BoardTarget.cpp
  testing/ChildProcess.cpp
  testing/TempDir.cpp)
target_include_directories(boardtestsupport PUBLIC testing)
target_link_libraries(boardtestsupport PUBLIC GTest::gtest Threads::Threads)
target_compile_definitions(boardtestsupport PUBLIC
  BOARD_DEFAULT_BIN_DIR="${BOARD_BIN_DIR}"
  BOARD_READELF="${BOARD_READELF_PROGRAM}")
# The programs under test are started from the folder they are built in.
add_dependencies(boardtestsupport regbus regpoke tapwatch fakeboard regbusprobe)

add_executable(regbus_tests
  regbus/tests/RegpokeTest.cpp
  regbus/tests/RegbusLibraryTest.cpp
  regbus/tests/SymbolTest.cpp
  regbus/tests/SemLockTest.cpp
  regbus/SemLock.cpp)
target_include_directories(regbus_tests PRIVATE regbus)
target_link_libraries(regbus_tests PRIVATE boardtestsupport GTest::gtest_main)

add_executable(tapwatch_tests
  tapwatch/tests/TapwatchTest.cpp
  tapwatch/tests/BootScriptTest.cpp
  tapwatch/BootScript.cpp)
target_include_directories(tapwatch_tests PRIVATE tapwatch)
target_link_libraries(tapwatch_tests PRIVATE boardtestsupport GTest::gtest_main)

gtest_discover_tests(regbus_tests TEST_PREFIX "board." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)
gtest_discover_tests(tapwatch_tests TEST_PREFIX "board." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)

if(BOARD_BUILD_BASICSAMPLE)
  add_executable(basicsample_tests basicsample/tests/BasicSampleTest.cpp)
  target_link_libraries(basicsample_tests PRIVATE basicsample_core boardtestsupport GTest::gtest_main)
  target_compile_definitions(basicsample_tests PRIVATE BOARD_BASICSAMPLE="$<TARGET_FILE:basicsample>")
  add_dependencies(basicsample_tests basicsample)
  gtest_discover_tests(basicsample_tests TEST_PREFIX "board." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)
endif()

# --- armel cross-build under qemu-arm --------------------------------------
# One test configures and builds this folder with the armel toolchain; the
# others run the host test drivers against what it built. All of them skip
# when the cross compiler or qemu-arm is missing.
set(board_armel_dir "${CMAKE_CURRENT_BINARY_DIR}/armel")
find_program(BOARD_QEMU_ARM NAMES qemu-arm)
set(board_skip_marker "BOARD TARGET MISSING")

add_test(NAME board.armel.build
  COMMAND "${CMAKE_COMMAND}"
    -DBOARD_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
    -DBOARD_CROSS_DIR=${board_armel_dir}
    -DBOARD_GENERATOR=${CMAKE_GENERATOR}
    -DBOARD_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
    -DBOARD_SKIP_MARKER=${board_skip_marker}
    -DBOARD_WERROR=${QUORVEL_WERROR}
    -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/CrossBuild.cmake")
set_tests_properties(board.armel.build PROPERTIES
  FIXTURES_SETUP board_armel
  SKIP_REGULAR_EXPRESSION "${board_skip_marker}"
  TIMEOUT 300)

if(BOARD_QEMU_ARM)
  set(board_qemu "${BOARD_QEMU_ARM}")
else()
  set(board_qemu "/nonexistent/qemu-arm")
endif()
foreach(driver regbus_tests tapwatch_tests)
  string(REPLACE "_tests" "" name "${driver}")
  add_test(NAME board.armel.${name}
    COMMAND ${driver} --gtest_filter=-SemLockTest.*:BootScriptTest.*)
  set_tests_properties(board.armel.${name} PROPERTIES
    FIXTURES_REQUIRED board_armel
    ENVIRONMENT "BOARD_BIN_DIR=${board_armel_dir}/bin;BOARD_QEMU=${board_qemu};BOARD_QEMU_SYSROOT=/usr/arm-linux-gnueabi"
    SKIP_REGULAR_EXPRESSION "${board_skip_marker}"
    TIMEOUT 300)
endforeach()
