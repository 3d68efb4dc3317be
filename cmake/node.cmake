# The Node.js that builds the interface and runs its tests: the project's own pinned one
# (scripts/node, installed by scripts/setup on machines whose Node is missing or too old) when it
# is there, otherwise the machine's. The interface's tools name the oldest Node they run on in
# ui/package.json; an older one fails here with what to do, not half-way through the page's build.
# Found afresh at every configure, so a Node installed by the set-up after a first configure is
# the one used.
find_program(NEMORIKA_NODE node NO_CACHE
  HINTS ${PROJECT_SOURCE_DIR}/scripts/node/bin)
if(NOT NEMORIKA_NODE)
  message(FATAL_ERROR "Node.js is not installed: run scripts/setup")
endif()
get_filename_component(NEMORIKA_NODE_DIR ${NEMORIKA_NODE} DIRECTORY)
# npm runs on the node found beside it, and so do the tools it starts.
find_program(NEMORIKA_NPM npm NO_CACHE PATHS ${NEMORIKA_NODE_DIR} NO_DEFAULT_PATH)
if(NOT NEMORIKA_NPM)
  message(FATAL_ERROR "${NEMORIKA_NODE} has no npm beside it: run scripts/setup")
endif()

file(READ ${PROJECT_SOURCE_DIR}/ui/package.json ui_package)
string(JSON node_wanted GET "${ui_package}" engines node)
string(REGEX REPLACE "^>= *" "" node_minimum "${node_wanted}")
execute_process(COMMAND ${NEMORIKA_NODE} --version OUTPUT_VARIABLE node_version
  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE node_status)
string(REGEX REPLACE "^v" "" node_version "${node_version}")
if(NOT node_status EQUAL 0 OR node_version VERSION_LESS node_minimum)
  message(FATAL_ERROR "The interface's tools need Node.js ${node_minimum} or later, and ${NEMORIKA_NODE} is "
    "'${node_version}': run scripts/setup, which installs one into scripts/node")
endif()

# What every step that runs npm or node is started with.
set(NEMORIKA_NODE_PATH "PATH=${NEMORIKA_NODE_DIR}:$ENV{PATH}")
