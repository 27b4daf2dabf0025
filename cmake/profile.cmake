# Profile-guided optimisation of the engine library and program (the Makefile drives it):
#   VARN_PGO=generate  an instrumented build: running its program writes branch and call
#                      counts into VARN_PROFILE_DIR, one .gcda file per object;
#   VARN_PGO=use       a build that lays out its code from those counts.
# The counts steer only inlining, block order and which paths are kept hot; the program
# computes exactly what it computes without them.
#
# The files in VARN_PROFILE_DIR are named after the object paths relative to the build
# folder (-fprofile-prefix-path), so that the instrumented folder and the optimised one,
# both configured with the same word size and options, find the same names.
set(VARN_PGO "" CACHE STRING "profile-guided optimisation: empty, generate or use")
set(VARN_PROFILE_DIR "" CACHE PATH "folder of the profile files for VARN_PGO")

if(VARN_PGO)
  if(NOT VARN_PROFILE_DIR)
    message(FATAL_ERROR "VARN_PGO=${VARN_PGO} needs VARN_PROFILE_DIR")
  endif()
  set(varn_pgo_targets ${VARN_LIB} varn${VARN_BITS})
  if(VARN_PGO STREQUAL "generate")
    # One thread searches: plain (not atomic) counter updates are exact.
    set(varn_pgo_flags -fprofile-generate=${VARN_PROFILE_DIR} -fprofile-update=single
        -fprofile-prefix-path=${CMAKE_BINARY_DIR})
    foreach(t ${varn_pgo_targets})
      target_compile_options(${t} PRIVATE ${varn_pgo_flags})
    endforeach()
    # Whatever links the instrumented library needs the counting run-time.
    target_link_options(${VARN_LIB} INTERFACE -fprofile-generate=${VARN_PROFILE_DIR})
  elseif(VARN_PGO STREQUAL "use")
    # Configured after the training run, and again after each new one (its stamp file).
    set(varn_trained ${VARN_PROFILE_DIR}/trained)
    if(NOT EXISTS ${varn_trained})
      message(FATAL_ERROR "no training run in ${VARN_PROFILE_DIR} (make runs it before this build)")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${varn_trained})
    # Every object the instrumented program linked has its profile; the few library objects
    # only varn-tool links (the perft walk) have one where the training ran varn-tool's perft
    # too (the 64-bit release folder) and are built as without profiles elsewhere.
    # A profile that no longer matches its source stops the build (GCC's default). Code the
    # training never ran is optimised as without profiles (-fprofile-partial-training), not
    # for size: a game reaches paths that the training positions do not.
    #
    # The profile would also turn on tail duplication (-ftracer: the blocks after a join copied
    # into each hot predecessor). It saves jumps and instructions, but the copies grow the
    # search's and the evaluation's hot code (the evaluation by 15 % in varn32), and both
    # programs ran slower with it: bench time without it 0.972 of that with it for varn32,
    # 0.988 for varn64, for 1 and 2 % more instructions a node.
    set(varn_use_flags -fprofile-use=${VARN_PROFILE_DIR} -fprofile-partial-training -fno-tracer)
    set(varn_profiled 0)
    set(varn_unprofiled "")
    foreach(t ${varn_pgo_targets})
      get_target_property(varn_sources ${t} SOURCES)
      foreach(src ${varn_sources})
        string(REPLACE "/" "#" varn_name "CMakeFiles/${t}.dir/${src}.gcda")
        if(EXISTS ${VARN_PROFILE_DIR}/${varn_name})
          set_property(SOURCE ${src} APPEND PROPERTY COMPILE_OPTIONS ${varn_use_flags}
                       -fprofile-prefix-path=${CMAKE_BINARY_DIR} -Werror=missing-profile)
          # A new training run recompiles the object.
          set_property(SOURCE ${src} APPEND PROPERTY OBJECT_DEPENDS ${varn_trained})
          math(EXPR varn_profiled "${varn_profiled} + 1")
        else()
          list(APPEND varn_unprofiled ${src})
        endif()
      endforeach()
    endforeach()
    if(varn_profiled EQUAL 0)
      message(FATAL_ERROR "no profile in ${VARN_PROFILE_DIR} matches an object of this build")
    endif()
    if(varn_unprofiled)
      message(STATUS "built without a profile (not run by the training): ${varn_unprofiled}")
    endif()
    target_link_options(varn${VARN_BITS} PRIVATE ${varn_use_flags})
  else()
    message(FATAL_ERROR "VARN_PGO must be empty, generate or use, not ${VARN_PGO}")
  endif()
endif()
