# Included by CTest as it starts (see CMakeLists.txt here): a test's time
# limit is its measured limit times GX_TEST_TIME_SCALE, a positive number with
# at most two decimals that count (2, 1.5, 0.75; 1 when unset), rounded up to
# a whole second.
set(gx_time_scale "$ENV{GX_TEST_TIME_SCALE}")
if(gx_time_scale STREQUAL "")
  set(gx_time_scale 1)
endif()
if(NOT gx_time_scale MATCHES "^([0-9]?[0-9]?[0-9]?[0-9])(\\.([0-9]*))?$")
  message(FATAL_ERROR "GX_TEST_TIME_SCALE must be a number such as 2 or 1.5 (below 10000), not '${gx_time_scale}'")
endif()
# The scale in hundredths.
string(SUBSTRING "${CMAKE_MATCH_3}00" 0 2 gx_time_hundredths)
math(EXPR gx_time_hundredths "${CMAKE_MATCH_1} * 100 + ${gx_time_hundredths}")
if(gx_time_hundredths EQUAL 0)
  message(FATAL_ERROR "GX_TEST_TIME_SCALE must be above 0, not '${gx_time_scale}'")
endif()

function(gx_time_limit test seconds)
  math(EXPR limit "(${seconds} * ${gx_time_hundredths} + 99) / 100")
  set_tests_properties("${test}" PROPERTIES TIMEOUT ${limit})
endfunction()
