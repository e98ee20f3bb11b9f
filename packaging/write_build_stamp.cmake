# Writes build-stamp.json, the source revision a build was made from, which the About pane reads:
#   cmake -DSOURCE_DIR=<checkout> -DOUTPUT=<file> -P write_build_stamp.cmake
# "sha" (12 digits, "+" when tracked files differ from it), "subject", "committed" (ISO 8601 with
# its zone), "branch" ("HEAD" when detached) and "built_at" come from git; outside a git checkout,
# or where git is missing or cannot read the checkout,
# all but "built_at" read "unknown". The file is rewritten only when the revision's facts change,
# so a build that changed nothing leaves it (and what installs it) alone.

function(git_out var)
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" ${ARGN} OUTPUT_VARIABLE out RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(failed)
    set(out "")
  endif()
  set(${var} "${out}" PARENT_SCOPE)
endfunction()

# The text as a JSON string's inside.
function(json_escape var text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

set(sha unknown)
set(subject unknown)
set(committed unknown)
set(branch unknown)
find_program(GIT git)
if(GIT)
  git_out(head rev-parse --short=12 HEAD)
endif()
if(GIT AND head)
  set(sha "${head}")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" diff --quiet HEAD -- RESULT_VARIABLE dirty ERROR_QUIET)
  if(dirty)
    string(APPEND sha "+")
  endif()
  git_out(subject log -1 --format=%s HEAD)
  git_out(committed log -1 --format=%cI HEAD)
  git_out(branch rev-parse --abbrev-ref HEAD)
endif()

set(facts "{\n")
foreach(key sha subject committed branch)
  json_escape(value "${${key}}")
  string(APPEND facts "  \"${key}\": \"${value}\",\n")
endforeach()

if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  string(FIND "${previous}" "${facts}" at)
  if(at EQUAL 0)
    return()
  endif()
endif()
string(TIMESTAMP built_at "%Y-%m-%dT%H:%M:%SZ" UTC)
file(WRITE "${OUTPUT}" "${facts}  \"built_at\": \"${built_at}\"\n}\n")
