# The shipped bank's waves: made at build time by makewaves.py (numpy), one
# WAV per wave, with the root key and loop points the song's granular headers
# carry. Include this file where the bank is built, then give bankc
#   ${VELL_BANK_WAVE_ARGS}   NAME=FILE.wav:ROOT:LOOPSTART:LOOPEND per wave
# and make the bank depend on ${VELL_BANK_WAVE_FILES}.
set(VELL_BANK_WAVE_SCRIPT ${CMAKE_SOURCE_DIR}/data/bank/makewaves.py)
set(VELL_BANK_WAVE_DIR ${CMAKE_BINARY_DIR}/generated/bank/waves)
# numpy lives with the system interpreter, not necessarily with the first
# python3 on PATH.
set(VELL_PYTHON /usr/bin/python3 CACHE FILEPATH "Python interpreter with numpy, for generated data")

execute_process(
  COMMAND ${VELL_PYTHON} ${VELL_BANK_WAVE_SCRIPT} --list
  OUTPUT_VARIABLE _vell_wave_list
  RESULT_VARIABLE _vell_wave_result
  ERROR_VARIABLE _vell_wave_error)
if(NOT _vell_wave_result EQUAL 0)
  message(FATAL_ERROR "makewaves.py --list failed (is numpy installed for ${VELL_PYTHON}?):\n${_vell_wave_error}")
endif()
# Re-run the listing when the script changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELL_BANK_WAVE_SCRIPT})

set(VELL_BANK_WAVE_ARGS "")
set(VELL_BANK_WAVE_FILES "")
string(REPLACE "\n" ";" _vell_wave_lines "${_vell_wave_list}")
foreach(_line IN LISTS _vell_wave_lines)
  if(_line STREQUAL "")
    continue()
  endif()
  string(REPLACE " " ";" _fields "${_line}")
  list(GET _fields 0 _name)
  list(GET _fields 1 _root)
  list(GET _fields 2 _loop_start)
  list(GET _fields 3 _loop_end)
  set(_file ${VELL_BANK_WAVE_DIR}/${_name}.wav)
  list(APPEND VELL_BANK_WAVE_FILES ${_file})
  list(APPEND VELL_BANK_WAVE_ARGS "${_name}=${_file}:${_root}:${_loop_start}:${_loop_end}")
endforeach()

add_custom_command(
  OUTPUT ${VELL_BANK_WAVE_FILES}
  COMMAND ${VELL_PYTHON} -B ${VELL_BANK_WAVE_SCRIPT} ${VELL_BANK_WAVE_DIR}
  DEPENDS ${VELL_BANK_WAVE_SCRIPT}
  COMMENT "Generating the bank's waves"
  VERBATIM)
