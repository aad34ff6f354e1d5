# cmake -DFILE=setup.exe -DPACKAGE=package.stp -DLIMIT=bytes -P CheckStubSize.cmake
# Fails when the setup without the package that it embeds is larger than
# LIMIT: every byte of it is downloaded with every installation.
cmake_minimum_required(VERSION 3.25)
file(SIZE ${FILE} setup)
file(SIZE ${PACKAGE} package)
math(EXPR stub "${setup} - ${package}")
if(stub GREATER LIMIT)
  message(FATAL_ERROR "${FILE}: without its package the setup is ${stub} bytes, "
                      "more than the ${LIMIT} allowed")
endif()
