# Configures and builds the board folder for the armel board CPU.
# Prints the skip marker (and succeeds) when the cross compiler or qemu-arm
# is not installed.
find_program(cross_cxx NAMES arm-linux-gnueabi-g++)
find_program(cross_qemu NAMES qemu-arm)
if(NOT cross_cxx OR NOT cross_qemu)
  message(STATUS "${BOARD_SKIP_MARKER}: arm-linux-gnueabi-g++ or qemu-arm is not installed")
  return()
endif()

set(configure_args
  -S "${BOARD_SOURCE_DIR}" -B "${BOARD_CROSS_DIR}"
  -G "${BOARD_GENERATOR}"
  -DCMAKE_TOOLCHAIN_FILE=${BOARD_SOURCE_DIR}/cmake/armel-toolchain.cmake
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DBOARD_BUILD_TESTS=OFF
  -DBOARD_BUILD_BASICSAMPLE=OFF
  -DQUORVEL_WERROR=${BOARD_WERROR})
if(BOARD_MAKE_PROGRAM)
  list(APPEND configure_args -DCMAKE_MAKE_PROGRAM=${BOARD_MAKE_PROGRAM})
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" ${configure_args} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the armel build failed (${rc})")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BOARD_CROSS_DIR}" --parallel 4 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building for armel failed (${rc})")
endif()
