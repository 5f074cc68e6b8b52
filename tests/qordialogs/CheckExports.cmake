# cmake -DNM=<nm> -DLIBRARY=<libqordialogs.so> -P CheckExports.cmake
# Fails unless the library's dynamic symbol table defines exactly the six entries.
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "(^|\n)[^ \n]+" names "${listing}")
set(found "")
foreach(name ${names})
  string(STRIP "${name}" name)
  list(APPEND found "${name}")
endforeach()
list(SORT found)
set(expected _GetSettingParamValue _ParamDialog _QorDlgBox1 _QorDlgInBox1 _SetSettingParamValue
  _qordialogsdllinfo)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported: ${found}\nexpected: ${expected}")
endif()
message(STATUS "exported: ${found}")
