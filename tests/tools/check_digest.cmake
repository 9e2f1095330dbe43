# Compares the SHA-256 of FILE with the digest kept in DIGEST (its first
# word): the demo data set must come out the same, byte for byte, on every
# build and every machine. When the data changes on purpose, the digest is
# written again with `make demo-digest`.
file(SHA256 "${FILE}" actual)
file(READ "${DIGEST}" kept)
string(REGEX MATCH "^[0-9a-f]+" kept "${kept}")
if(NOT actual STREQUAL kept)
  message(FATAL_ERROR "${FILE} has the SHA-256 ${actual}, but the tree keeps ${kept}. "
                      "If the demo data changed on purpose, run `make demo-digest` and commit the digest.")
endif()
