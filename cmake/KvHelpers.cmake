# SPDX-License-Identifier: GPL-3.0-or-later
# Small helpers shared by every folder's CMakeLists.txt.

# Precompiled Qt headers keep CI builds short. One precompiled header serves every target:
# they all compile with the same flags, and the defines that differ between them (which Qt
# modules, a test's folder) do not touch these headers. A target whose flags did differ
# would have the header refused with a warning and compile it as text.
function(kv_qt_pch target)
  if(KV_PCH AND NOT KV_FUZZ)
    if(NOT TARGET kv_pch)
      file(WRITE ${CMAKE_BINARY_DIR}/kv_pch.cpp "// The precompiled Qt headers shared by every target.\n")
      add_library(kv_pch OBJECT ${CMAKE_BINARY_DIR}/kv_pch.cpp)
      target_link_libraries(kv_pch PRIVATE Qt6::Core)
      target_precompile_headers(kv_pch PRIVATE
        <QtCore/QString> <QtCore/QStringList> <QtCore/QObject> <QtCore/QVector>
        <QtCore/QList> <QtCore/QHash> <QtCore/QVariant> <QtCore/QDateTime>
        <vector> <string> <memory> <functional>)
    endif()
    target_precompile_headers(${target} REUSE_FROM kv_pch)
  endif()
endfunction()

# The options of a sanitizer build's test runs: stop at the first report, with a stack.
set(KV_SANITIZER_ENV "")
if(KV_SANITIZE)
  set(KV_SANITIZER_ENV
    "ASAN_OPTIONS=abort_on_error=0:halt_on_error=1:detect_leaks=1:strict_string_checks=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "TSAN_OPTIONS=halt_on_error=0:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp")
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/lsan.supp)
    list(APPEND KV_SANITIZER_ENV "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
  endif()
endif()

# kv_add_test(<name> SOURCES ... LIBS ...): one GoogleTest executable per subsystem,
# registered with CTest as one test.
function(kv_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest Threads::Threads)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 900)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set(env "QT_QPA_PLATFORM=offscreen" "KV_BIN_DIR=${KV_BIN_DIR}" "KV_SOURCE_DIR=${CMAKE_SOURCE_DIR}" ${KV_SANITIZER_ENV})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# kv_add_fuzz(<name> SOURCE <file> CORPUS <dir> LIBS ...): a libFuzzer target. A normal
# build links it with a replay main and runs its seed corpus as a CTest test; with
# KV_FUZZ=ON it is linked with libFuzzer for real fuzzing runs.
function(kv_add_fuzz name)
  cmake_parse_arguments(F "" "SOURCE;CORPUS" "LIBS" ${ARGN})
  if(KV_FUZZ)
    add_executable(${name} ${F_SOURCE})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${F_SOURCE} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    add_test(NAME ${name}_corpus COMMAND ${name} ${F_CORPUS})
    set_tests_properties(${name}_corpus PROPERTIES TIMEOUT 300)
  endif()
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()
