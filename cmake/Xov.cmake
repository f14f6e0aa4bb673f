# Shared helpers for every target of the tree, so flags and test registration are
# decided once.
#
# No precompiled headers: with one header per target (dozens of test programs) the
# Qt header images cost far more to write and load than they save, and one shared
# header is refused by the compiler because each test program defines its own
# QT_TESTCASE_BUILDDIR (one of Qt and GoogleTest alone saves a test unit 1.5 to 2.5 s,
# but is taken only by units compiled with the very definitions it was made with).
# Product libraries and test programs are compiled in batches instead (XOV_UNITY),
# which cut the libraries' compile time by more than half and the tests' by a third;
# ccache does the rest.

set(XOV_WARNINGS -Wall -Wextra -Wno-unused-parameter)
option(XOV_UNITY "Compile the product libraries and the test programs in batches of units" ON)

# xov_library(NAME SOURCES ... LIBS ...)
# One library per subsystem keeps rebuilds small.
function(xov_library name)
  cmake_parse_arguments(A "SHARED;NO_UNITY" "" "SOURCES;LIBS" ${ARGN})
  if(A_SHARED)
    add_library(${name} SHARED ${A_SOURCES})
  else()
    add_library(${name} STATIC ${A_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${XOV_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  # A subsystem's units read the same Qt headers: compiled in batches, they are read
  # once per batch rather than once per unit. NO_UNITY keeps a library whose units
  # share names of their own apart.
  if(XOV_UNITY AND NOT A_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# xov_program(NAME DEST dir SOURCES ... LIBS ...)
function(xov_program name)
  cmake_parse_arguments(A "" "DEST" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${XOV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  if(A_DEST)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${A_DEST}
      BUILD_RPATH "$ORIGIN;$ORIGIN/..;$ORIGIN/lib")
  endif()
endfunction()

# xov_test(NAME SOURCES ... LIBS ... [LABELS ...] [LOCKS ...] [PROCESSORS N]
#          [OWN_REMOTE_RECORD])
# A GoogleTest executable; tests are discovered when ctest runs so the build stays fast.
# Its units are compiled in batches as a library's are: a test unit's own code is
# small beside the Qt and GoogleTest headers it reads, and in one batch they are read
# once (a unit whose names of its own meet another's is kept apart with the source
# property SKIP_UNITY_BUILD_INCLUSION).
# OWN_REMOTE_RECORD: the programs the test runs serve a remote-control record named
# after the test's process (tests/support/own_remote_record.h), so such tests share no
# record and run side by side.
function(xov_test name)
  cmake_parse_arguments(A "OWN_REMOTE_RECORD" "TIMEOUT;PROCESSORS" "SOURCES;LIBS;LABELS;LOCKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${XOV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(XOV_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  if(A_OWN_REMOTE_RECORD)
    target_link_libraries(${name} PRIVATE xov_own_record)
  endif()
  target_compile_definitions(${name} PRIVATE
    XOV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" XOV_BINARY_DIR="${CMAKE_BINARY_DIR}"
    XOV_HOME_DIR="${XOV_HOME}")
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set(props TIMEOUT ${A_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
  endif()
  # Tests that share something of the machine (a fixed shared-memory name) never run
  # side by side.
  if(A_LOCKS)
    list(APPEND props RESOURCE_LOCK "${A_LOCKS}")
  endif()
  # Tests that keep a program and the simulator busy in real time count for more than
  # one job, so a parallel run does not starve their timers. They are the long ones,
  # and go first where ctest has no times of its own yet (a fresh build): the short
  # tests then fill the jobs left beside them instead of leaving them to run last, a
  # few at a time.
  if(A_PROCESSORS)
    list(APPEND props PROCESSORS ${A_PROCESSORS} COST 1000)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()

# xov_subsystem(NAME LIBS ... [UI_LIBS ...])
# The logic of a folder (its *.cpp) becomes library NAME, built without Qt Widgets;
# its windows (ui/*.cpp) become NAME_ui on top of it. Sources are picked up by glob so
# adding a unit needs no edit here.
function(xov_subsystem name)
  cmake_parse_arguments(A "NO_UNITY" "" "LIBS;UI_LIBS" ${ARGN})
  set(no_unity)
  if(A_NO_UNITY)
    set(no_unity NO_UNITY)
  endif()
  file(GLOB logic_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB ui_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp)
  if(logic_src)
    xov_library(${name} ${no_unity} SOURCES ${logic_src} LIBS ${A_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_LIBS})
  endif()
  if(ui_src)
    xov_library(${name}_ui ${no_unity} SOURCES ${ui_src} LIBS ${name} Qt6::Widgets ${A_UI_LIBS})
  else()
    add_library(${name}_ui INTERFACE)
    target_link_libraries(${name}_ui INTERFACE ${name} Qt6::Widgets ${A_UI_LIBS})
  endif()
endfunction()
