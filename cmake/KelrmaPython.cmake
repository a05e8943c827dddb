# Finds what the Python module needs: an interpreter that has NumPy and
# pybind11, its development files, and pybind11's CMake package. Sets
# KELRMA_PYTHON_FOUND. The python3 first on PATH may lack NumPy (a second
# interpreter installed beside the system's), so unless Python_EXECUTABLE
# is given, the first candidate that imports both is taken.
#
# The option KELRMA_BUILD_PYTHON defaults to what is found. A tree first
# configured before the packages were installed has it cached off; when it
# was off only for that reason, the next configure that finds them turns it
# on. An off that the user chose stays off. The configure step ends by
# saying whether the module is built, and for which interpreter.
set(KELRMA_PYTHON_FOUND OFF)

if(NOT Python_EXECUTABLE)
  find_program(_kelrma_path_python NAMES python3 NO_CACHE)
  foreach(candidate IN ITEMS ${_kelrma_path_python} /usr/bin/python3)
    if(EXISTS "${candidate}")
      execute_process(COMMAND "${candidate}" -c "import numpy, pybind11"
                      RESULT_VARIABLE _kelrma_probe OUTPUT_QUIET ERROR_QUIET)
      if(_kelrma_probe EQUAL 0)
        set(Python_EXECUTABLE "${candidate}" CACHE FILEPATH "Python interpreter for the module")
        break()
      endif()
    endif()
  endforeach()
endif()

if(Python_EXECUTABLE)
  find_package(Python 3.7 COMPONENTS Interpreter Development.Module NumPy QUIET)
endif()
if(Python_FOUND AND Python_NumPy_FOUND)
  if(NOT pybind11_DIR)
    execute_process(COMMAND "${Python_EXECUTABLE}" -c "import pybind11; print(pybind11.get_cmake_dir())"
                    OUTPUT_VARIABLE _kelrma_pybind11_dir OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE _kelrma_probe ERROR_QUIET)
    if(_kelrma_probe EQUAL 0)
      set(pybind11_DIR "${_kelrma_pybind11_dir}" CACHE PATH "pybind11's CMake package")
    endif()
  endif()
  # pybind11 then uses the interpreter found above.
  set(PYBIND11_FINDPYTHON ON)
  find_package(pybind11 2.6 CONFIG QUIET)
  if(pybind11_FOUND)
    set(KELRMA_PYTHON_FOUND ON)
  endif()
endif()

if(DEFINED CACHE{KELRMA_BUILD_PYTHON})
  if(NOT KELRMA_BUILD_PYTHON AND KELRMA_PYTHON_FOUND AND _KELRMA_PYTHON_OFF_BY_DEFAULT)
    set(KELRMA_BUILD_PYTHON ON CACHE BOOL
        "Build the Python module (needs python3-dev, python3-numpy, python3-pybind11)" FORCE)
  endif()
elseif(NOT KELRMA_PYTHON_FOUND)
  set(_KELRMA_PYTHON_OFF_BY_DEFAULT ON CACHE INTERNAL "KELRMA_BUILD_PYTHON is off for want of packages")
endif()
if(KELRMA_PYTHON_FOUND)
  unset(_KELRMA_PYTHON_OFF_BY_DEFAULT CACHE)
endif()

function(_kelrma_python_report)
  if(KELRMA_BUILD_PYTHON)
    message(STATUS "Python module: built for ${Python_EXECUTABLE} (Python ${Python_VERSION}); "
                   "run it with that interpreter, PYTHONPATH=${PROJECT_BINARY_DIR}/python")
  elseif(KELRMA_PYTHON_FOUND)
    message(STATUS "Python module: off (KELRMA_BUILD_PYTHON=OFF); ${Python_EXECUTABLE} could build it")
  else()
    message(STATUS "Python module: off, no interpreter with NumPy, its development files and "
                   "pybind11 was found (scripts/deps.sh python installs them; Python_EXECUTABLE "
                   "chooses the interpreter)")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _kelrma_python_report)
