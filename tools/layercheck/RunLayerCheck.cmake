# Runs layercheck over a source tree with the links that CMake itself
# resolves for it (generator expressions, variables and interface libraries
# included), not the text of its CMake files.
#
#   cmake -DLAYERCHECK=<program> -DLAYERS=<Layers.txt> -DSOURCE=<tree> -DGRAPH_DIR=<scratch build folder>
#         [-DBUILD_DIR=<build whose engine libraries get the symbol check>] [-DNM=<nm>]
#         [-DRUNTIME=<RuntimeSymbols.txt>] [-DBUILD_TARGETS="<targets to build in GRAPH_DIR first>..."]
#         [-DEXPECT_MARKED=ON] [-DCONFIGURE_OPTIONS=<-D options...>] -P RunLayerCheck.cmake
#
# The tree is configured into GRAPH_DIR (a scratch folder, so that the build
# under test is never reconfigured while other tests run). The targets and
# their direct links (CMake's --graphviz output, located through the file
# API's backtraces) go to GRAPH_DIR/layercheck-targets.txt, one line each,
# tab-separated:
#   target <name> <type> <folder of its CMakeLists> <artifact or -> <file> <line>
#   source <name> <source path>          (sources of the tree, not generated ones)
#   link <name> <dependency> <file> <line>  (where the link was asked for)
cmake_minimum_required(VERSION 3.25)

foreach(required LAYERCHECK LAYERS SOURCE GRAPH_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "RunLayerCheck.cmake: ${required} is not set")
  endif()
endforeach()

set(client client-layercheck)
file(MAKE_DIRECTORY ${GRAPH_DIR}/.cmake/api/v1/query/${client})
file(TOUCH ${GRAPH_DIR}/.cmake/api/v1/query/${client}/codemodel-v2)
separate_arguments(options UNIX_COMMAND "${CONFIGURE_OPTIONS}")
# The direct links, generator expressions evaluated, from CMake's graph
# output (one file, not one per target).
file(WRITE ${GRAPH_DIR}/CMakeGraphVizOptions.cmake
     "set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${GRAPH_DIR} -G Ninja --graphviz=${GRAPH_DIR}/links.dot ${options}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring ${SOURCE} failed:\n${out}")
endif()
if(BUILD_TARGETS)
  separate_arguments(build_targets UNIX_COMMAND "${BUILD_TARGETS}")
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${GRAPH_DIR} --target ${build_targets}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "building ${BUILD_TARGETS} in ${GRAPH_DIR} failed:\n${out}")
  endif()
endif()

set(reply ${GRAPH_DIR}/.cmake/api/v1/reply)
get_filename_component(graph_dir_absolute ${GRAPH_DIR} ABSOLUTE)
file(GLOB indexes ${reply}/index-*.json)
list(SORT indexes)
list(POP_BACK indexes index)
file(READ ${index} json)
string(JSON codemodel_file GET "${json}" reply ${client} codemodel-v2 jsonFile)
file(READ ${reply}/${codemodel_file} json)
string(JSON targets GET "${json}" configurations 0 targets)
string(JSON target_count LENGTH "${targets}")

set(lines "")
set(names "")  # "<id>\t<name>" for resolving dependencies
set(target_jsons "")
math(EXPR last "${target_count} - 1")
foreach(i RANGE ${last})
  string(JSON id GET "${targets}" ${i} id)
  string(JSON name GET "${targets}" ${i} name)
  string(JSON file GET "${targets}" ${i} jsonFile)
  list(APPEND names "${id}=${name}")
  list(APPEND target_jsons ${file})
endforeach()

function(target_name id out)
  foreach(entry IN LISTS names)
    if(entry MATCHES "^(.*)=([^=]*)$" AND CMAKE_MATCH_1 STREQUAL id)
      set(${out} ${CMAKE_MATCH_2} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Where a target or a link was asked for: "<file>\t<line>" of the innermost
# call made from a CMakeLists.txt (a helper function's own lines are in cmake/).
function(where_asked graph node out)
  string(JSON nodes GET "${graph}" nodes)
  string(JSON files GET "${graph}" files)
  while(NOT node STREQUAL "")
    string(JSON file_index GET "${nodes}" ${node} file)
    string(JSON node_file GET "${files}" ${file_index})
    string(JSON node_line ERROR_VARIABLE no_line GET "${nodes}" ${node} line)
    if(node_file MATCHES "CMakeLists\\.txt$" AND NOT no_line)
      set(${out} "${node_file}\t${node_line}" PARENT_SCOPE)
      return()
    endif()
    string(JSON node ERROR_VARIABLE no_parent GET "${nodes}" ${node} parent)
    if(no_parent)
      set(node "")
    endif()
  endwhile()
  set(${out} "-\t0" PARENT_SCOPE)
endfunction()

foreach(file IN LISTS target_jsons)
  file(READ ${reply}/${file} json)
  string(JSON name GET "${json}" name)
  string(JSON type GET "${json}" type)
  string(JSON folder GET "${json}" paths source)
  string(JSON artifact ERROR_VARIABLE missing GET "${json}" artifacts 0 path)
  if(missing)
    set(artifact "-")
  endif()
  string(JSON graph GET "${json}" backtraceGraph)
  string(JSON node ERROR_VARIABLE none GET "${json}" backtrace)
  if(none)
    set(node "")
  endif()
  where_asked("${graph}" "${node}" where)
  set("made_${name}" "${where}")
  string(APPEND lines "target\t${name}\t${type}\t${folder}\t${artifact}\t${where}\n")

  string(JSON sources ERROR_VARIABLE missing GET "${json}" sources)
  if(NOT missing)
    string(JSON count LENGTH "${sources}")
    if(count GREATER 0)
      math(EXPR end "${count} - 1")
      foreach(k RANGE ${end})
        string(JSON generated ERROR_VARIABLE none GET "${sources}" ${k} isGenerated)
        if(NOT generated)
          string(JSON path GET "${sources}" ${k} path)
          # Sources that the configure made (unity batches, precompiled
          # headers) are in GRAPH_DIR, which may lie inside the tree.
          cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY ${SOURCE} OUTPUT_VARIABLE absolute)
          cmake_path(IS_PREFIX graph_dir_absolute "${absolute}" NORMALIZE made_here)
          if(NOT IS_ABSOLUTE "${path}" AND NOT made_here)
            string(APPEND lines "source\t${name}\t${path}\n")
          endif()
        endif()
      endforeach()
    endif()
  endif()

  string(JSON dependencies ERROR_VARIABLE missing GET "${json}" dependencies)
  if(missing)
    continue()
  endif()
  string(JSON count LENGTH "${dependencies}")
  if(count EQUAL 0)
    continue()
  endif()
  string(JSON nodes GET "${graph}" nodes)
  string(JSON commands GET "${graph}" commands)
  math(EXPR end "${count} - 1")
  foreach(k RANGE ${end})
    string(JSON dependency_id GET "${dependencies}" ${k} id)
    target_name("${dependency_id}" dependency)
    string(JSON node ERROR_VARIABLE no_backtrace GET "${dependencies}" ${k} backtrace)
    if(no_backtrace)
      continue()  # made by CMake itself (ZERO_CHECK)
    endif()
    string(JSON command_index GET "${nodes}" ${node} command)
    string(JSON command GET "${commands}" ${command_index})
    if(command STREQUAL "add_dependencies")
      set("order_${name}_to_${dependency}" ON)  # built first, not linked
      continue()
    endif()
    where_asked("${graph}" ${node} where)
    set("where_${name}_to_${dependency}" "${where}")
  endforeach()
endforeach()

# Each link at the line that asks for it; CMake leaves out the links inside a
# cycle of static libraries from its dependencies, and those are put where
# the linking target is made.
file(STRINGS ${GRAPH_DIR}/links.dot edges REGEX "^ *\"node[0-9]+\" -> \"node[0-9]+\".*// ")
foreach(edge IN LISTS edges)
  string(REGEX REPLACE ".*// (.*) -> (.*)$" "\\1;\\2" pair "${edge}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  if(DEFINED "order_${from}_to_${to}")
    continue()  # CMake's graph shows build-order dependencies too
  elseif(DEFINED "where_${from}_to_${to}")
    set(where "${where_${from}_to_${to}}")
  elseif(DEFINED "made_${from}")
    set(where "${made_${from}}")
  else()
    continue()  # not a target of the tree
  endif()
  string(APPEND lines "link\t${from}\t${to}\t${where}\n")
endforeach()
set(targets_file ${GRAPH_DIR}/layercheck-targets.txt)
file(WRITE ${targets_file} "${lines}")

set(arguments "")
if(EXPECT_MARKED)
  list(APPEND arguments --expect-marked)
endif()
list(APPEND arguments --targets ${targets_file})
if(BUILD_DIR)
  list(APPEND arguments --build ${BUILD_DIR} --nm ${NM} --runtime ${RUNTIME})
endif()
execute_process(COMMAND ${LAYERCHECK} ${arguments} ${LAYERS} ${SOURCE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "layercheck failed (status ${status})")
endif()
