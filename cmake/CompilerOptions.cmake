# Warning and floating-point options, chosen for the compiler in use. Nothing of one compiler's
# dialect reaches another.
#   NEWTON_WARNING_OPTIONS    for every target of this project (and -Werror or /WX under
#                             NEWTON_WERROR)
#   NEWTON_IEEE_OPTIONS       compile options of the arithmetic's users
#   NEWTON_IEEE_LINK_OPTIONS  link options of the arithmetic's users
#
# The arithmetic is plain IEEE double in the order the formulas are written, whatever flags a
# user or packager adds: NaN and infinities are kept (with -ffast-math a NaN would pass the
# tolerance test and paint a black pixel red), subnormals are not flushed, and no multiply-add
# is fused.
set(NEWTON_WARNING_OPTIONS)
set(NEWTON_IEEE_OPTIONS)
set(NEWTON_IEEE_LINK_OPTIONS)

if(MSVC)
  # /fp:precise keeps NaN and does not contract a * b + c into one rounding (Visual Studio 2022;
  # it overrides an earlier /fp:fast).
  set(NEWTON_WARNING_OPTIONS /W4)
  set(NEWTON_WERROR_OPTION /WX)
  set(NEWTON_IEEE_OPTIONS /fp:precise)
elseif(EMSCRIPTEN)
  # WebAssembly has no floating-point exceptions, and Emscripten's Clang warns that
  # -fno-unsafe-math-optimizations asks for them; its other parts are named one by one. There is
  # no crtfastmath to keep out of the link.
  set(NEWTON_WARNING_OPTIONS -Wall -Wextra -Wpedantic)
  set(NEWTON_WERROR_OPTION -Werror)
  set(NEWTON_IEEE_OPTIONS -fno-associative-math -fno-reciprocal-math -fsigned-zeros
      -fno-finite-math-only -ffp-contract=off)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(NEWTON_WARNING_OPTIONS -Wall -Wextra -Wpedantic)
  set(NEWTON_WERROR_OPTION -Werror)
  set(NEWTON_IEEE_OPTIONS -fno-unsafe-math-optimizations -fno-finite-math-only -ffp-contract=off)
  # Linking with -ffast-math, -funsafe-math-optimizations or -Ofast adds crtfastmath, which
  # flushes subnormals to zero for the whole process; a later negation keeps it out. Clang
  # answers a compile's -fno-fast-math with a warning about contraction, so only GCC gets it.
  set(NEWTON_IEEE_LINK_OPTIONS -fno-unsafe-math-optimizations)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(PREPEND NEWTON_IEEE_OPTIONS -fno-fast-math)
    list(PREPEND NEWTON_IEEE_LINK_OPTIONS -fno-fast-math)
  endif()
  # Neither GCC nor Clang has a negation of -Ofast at link time (Clang still adds crtfastmath
  # after a later -fno-unsafe-math-optimizations), but a later optimisation level replaces it;
  # -O3 is -Ofast's level without its fast-math (and matters only to link-time optimisation).
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  if("${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}} ${CMAKE_EXE_LINKER_FLAGS}"
     MATCHES "(^| )-Ofast( |$)")
    list(APPEND NEWTON_IEEE_LINK_OPTIONS -O3)
    # Clang 19 and later call -Ofast deprecated: the packager's flag, not this project's warning.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      include(CheckCXXCompilerFlag)
      check_cxx_compiler_flag(-Wno-deprecated-ofast NEWTON_HAS_WNO_DEPRECATED_OFAST)
      if(NEWTON_HAS_WNO_DEPRECATED_OFAST)
        list(APPEND NEWTON_WARNING_OPTIONS -Wno-deprecated-ofast)
      endif()
    endif()
  endif()
endif()

if(NEWTON_WERROR)
  list(APPEND NEWTON_WARNING_OPTIONS ${NEWTON_WERROR_OPTION})
endif()
