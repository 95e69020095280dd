# Runs the layer check on src/ and on small trees made here, one per case: a tree passes or is
# refused with the line that names the fault.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/layers.cmake)
list(LENGTH ORVO_LAYERS count)
math(EXPR top "${count} - 1")
list(GET ORVO_LAYERS 0 lowest)
list(GET ORVO_LAYERS 1 second)
list(GET ORVO_LAYERS ${top} highest)

set(failures "")

function(run_check dir out_result out_text)
    execute_process(COMMAND ${CMAKE_COMMAND} -DORVO_SOURCE_DIR=${dir} -P ${ORVO_CHECK}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(${out_result} ${result} PARENT_SCOPE)
    set(${out_text} "${output}" PARENT_SCOPE)
endfunction()

# A tree of two layers: `file` in folder `folder` holds `line`; the header it may name exists.
# `expected` is empty when the tree must pass, else a pattern of the refusal.
function(check_case name folder file line expected)
    set(dir ${ORVO_WORK_DIR}/${name})
    file(REMOVE_RECURSE ${dir})
    file(WRITE ${dir}/${lowest}/base.h "#pragma once\n")
    file(WRITE ${dir}/${second}/part.h "#pragma once\n")
    file(WRITE ${dir}/${folder}/${file} "${line}\nint f();\n")
    run_check(${dir} result output)
    if(expected STREQUAL "")
        if(NOT result EQUAL 0)
            set(failures "${failures}${name}: refused a tree it must pass:\n${output}\n" PARENT_SCOPE)
        endif()
    elseif(result EQUAL 0)
        set(failures "${failures}${name}: passed a tree it must refuse\n" PARENT_SCOPE)
    elseif(NOT output MATCHES "${expected}")
        set(failures "${failures}${name}: refused, but without \"${expected}\":\n${output}\n" PARENT_SCOPE)
    endif()
endfunction()

check_case(own_folder ${second} part.cpp "#include \"${second}/part.h\"" "")
check_case(lower_layer ${second} part.cpp "#include \"${lowest}/base.h\"" "")
check_case(generated_moc ${second} part.cpp "#include \"part.moc\"" "")
check_case(reaches_up ${lowest} base.cpp "#include \"${second}/part.h\""
           "src/${lowest}/base.cpp: #include \"${second}/part.h\" reaches up: ${lowest} may use only ${lowest}")
check_case(reaches_up_indented ${lowest} base.h "  #  include \"${second}/part.h\"" "reaches up")
check_case(bare_name ${second} part.cpp "#include \"part.h\"" "\"part.h\" does not name the folder")
check_case(relative_path ${second} part.cpp "#include \"../${lowest}/base.h\"" "does not name the folder")
check_case(missing_header ${second} part.cpp "#include \"${lowest}/gone.h\"" "\"${lowest}/gone.h\" names no header")
check_case(unknown_folder elsewhere thing.cpp "#include \"${lowest}/base.h\"" "src/elsewhere/ has no place")

# The top layer may use every other one: the order is one line, not a set of pairs.
check_case(top_uses_lowest ${highest} top.cpp "#include \"${lowest}/base.h\"" "")

run_check(${ORVO_SOURCE_DIR} result output)
if(NOT result EQUAL 0)
    set(failures "${failures}src/ is out of layer order:\n${output}\n")
endif()

if(failures)
    message(FATAL_ERROR "${failures}")
endif()
message(STATUS "layer check: every case as expected")
