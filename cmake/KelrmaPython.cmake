# Finds what the Python module needs: an interpreter that has NumPy and
# pybind11, its development files, and pybind11's CMake package. Sets
# KELRMA_PYTHON_FOUND. The python3 first on PATH may lack NumPy (a second
# interpreter installed beside the system's), so unless Python_EXECUTABLE
# is given, the first candidate that imports both is taken.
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
