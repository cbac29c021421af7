# The parts of the build beyond the module and kwo-host. Each part's setting
# is AUTO, ON or OFF:
#   AUTO  built when what it needs is found; otherwise left out with one
#         configure message that names what is missing
#   ON    required: a missing need stops the configure
#   OFF   not built
# ORX_REQUIRE_ALL turns every AUTO into ON; the test command sets it, so a
# part left out there is an error rather than a quiet gap.
option(ORX_REQUIRE_ALL "Every optional part is required" OFF)

# orx_part(NAME DEFAULT DESCRIPTION): declares the setting ORX_BUILD_<NAME>.
function(orx_part name default description)
  set(ORX_BUILD_${name} ${default} CACHE STRING "${description}: AUTO, ON or OFF")
  set_property(CACHE ORX_BUILD_${name} PROPERTY STRINGS AUTO ON OFF)
endfunction()

# orx_part_wanted(NAME OUT): true unless the part is off.
function(orx_part_wanted name out)
  string(TOUPPER "${ORX_BUILD_${name}}" setting)
  if(setting STREQUAL "OFF" OR setting STREQUAL "FALSE" OR setting STREQUAL "0" OR setting STREQUAL "NO")
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# orx_part_decide(NAME FOUND WHAT OUT): the part is built when FOUND holds.
# When it does not, an AUTO part is left out with the message "WHAT" and a
# required part fails the configure with it.
function(orx_part_decide name found what out)
  if(found)
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  string(TOUPPER "${ORX_BUILD_${name}}" setting)
  if(ORX_REQUIRE_ALL OR NOT setting STREQUAL "AUTO")
    message(FATAL_ERROR "ORX_BUILD_${name} is required but cannot be built: ${what}")
  endif()
  message(STATUS "Left out: ${what}")
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# orx_part_need(NEEDS FOUND WHAT): adds WHAT to the list NEEDS unless FOUND
# holds, so that a part's message names everything it is missing.
macro(orx_part_need needs found what)
  if(NOT ${found})
    list(APPEND ${needs} "${what}")
  endif()
endmacro()

# orx_part_decide_needs(NAME WHAT NEEDS OUT): as orx_part_decide, found when
# the list NEEDS of what is missing is empty; the message is WHAT and the
# missing things.
function(orx_part_decide_needs name what needs out)
  set(found FALSE)
  if("${needs}" STREQUAL "")
    set(found TRUE)
  endif()
  list(JOIN needs ", " needs)
  orx_part_decide(${name} ${found} "${what} (missing: ${needs})" decided)
  set(${out} ${decided} PARENT_SCOPE)
endfunction()
