# Included by CTest as it starts (see CMakeLists.txt here): a test's time
# limit is its measured limit times GX_TEST_TIME_SCALE, rounded up to a whole
# second. The scale is any number above 0 and at most 1000000 written in
# decimal, with or without a fraction or an exponent (2, 1.5, .5, 0.009,
# 1e3), of at most 12 significant digits; 1 when unset. scripts/common.sh
# reads it the same way for test.sh.
set(gx_time_scale "$ENV{GX_TEST_TIME_SCALE}")
if(gx_time_scale STREQUAL "")
  set(gx_time_scale 1)
endif()
set(gx_time_refusal "GX_TEST_TIME_SCALE must be a number above 0 and at most 1000000, of at most 12 significant \
digits (such as 2, 1.5, .5 or 1e3), not '${gx_time_scale}'")
if(NOT gx_time_scale MATCHES "^([0-9]*)(\\.([0-9]*))?([eE]([+-]?)([0-9]?[0-9]?[0-9]?[0-9]))?$")
  message(FATAL_ERROR "${gx_time_refusal}")
endif()
# The scale is gx_time_digits × 10^gx_time_exponent, the digits without
# leading or trailing zeros.
set(gx_time_digits "${CMAKE_MATCH_1}${CMAKE_MATCH_3}")
string(LENGTH "${CMAKE_MATCH_3}" gx_time_decimals)
set(gx_time_exponent 0)
set(gx_time_sign "${CMAKE_MATCH_5}")
string(REGEX REPLACE "^0+([0-9])" "\\1" gx_time_exponent "0${CMAKE_MATCH_6}")
if(gx_time_sign STREQUAL "-")
  math(EXPR gx_time_exponent "-${gx_time_exponent}")
endif()
math(EXPR gx_time_exponent "${gx_time_exponent} - ${gx_time_decimals}")
string(REGEX REPLACE "^0+" "" gx_time_digits "${gx_time_digits}")
while(gx_time_digits MATCHES "0$")
  string(REGEX REPLACE "0$" "" gx_time_digits "${gx_time_digits}")
  math(EXPR gx_time_exponent "${gx_time_exponent} + 1")
endwhile()
string(LENGTH "${gx_time_digits}" gx_time_length)
if(gx_time_length EQUAL 0 OR gx_time_length GREATER 12)
  message(FATAL_ERROR "${gx_time_refusal}")
endif()

# 10^n for 0 <= n <= 18.
function(gx_power_of_ten out n)
  string(REPEAT "0" ${n} zeros)
  set(${out} "1${zeros}" PARENT_SCOPE)
endfunction()

# At most a million.
if(gx_time_exponent GREATER_EQUAL 0)
  math(EXPR gx_time_magnitude "${gx_time_length} + ${gx_time_exponent}")
  if(gx_time_magnitude GREATER 7)
    message(FATAL_ERROR "${gx_time_refusal}")
  endif()
  gx_power_of_ten(gx_time_power ${gx_time_exponent})
  math(EXPR gx_time_value "${gx_time_digits} * ${gx_time_power}")
  if(gx_time_value GREATER 1000000)
    message(FATAL_ERROR "${gx_time_refusal}")
  endif()
else()
  math(EXPR gx_time_places "-(${gx_time_exponent})")
  math(EXPR gx_time_bound_places "6 + ${gx_time_places}")
  if(gx_time_bound_places LESS_EQUAL 18)
    gx_power_of_ten(gx_time_bound ${gx_time_bound_places})
    if(gx_time_digits GREATER gx_time_bound)
      message(FATAL_ERROR "${gx_time_refusal}")
    endif()
  endif()
endif()

# The limit of `seconds` scaled, rounded up to a whole second.
function(gx_scaled_limit out seconds)
  if(gx_time_exponent GREATER_EQUAL 0)
    math(EXPR limit "${seconds} * ${gx_time_value}")
  elseif(gx_time_places GREATER_EQUAL 17)
    set(limit 1)
  else()
    gx_power_of_ten(power ${gx_time_places})
    math(EXPR limit "(${seconds} * ${gx_time_digits} + ${power} - 1) / ${power}")
  endif()
  set(${out} ${limit} PARENT_SCOPE)
endfunction()

function(gx_time_limit test seconds)
  gx_scaled_limit(limit ${seconds})
  set_tests_properties("${test}" PROPERTIES TIMEOUT ${limit})
endfunction()
