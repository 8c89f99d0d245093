# Writes the header OUT defining KESTROVA_SOURCE_HASH: the SHA-256 over the
# files named in LIST (one path a line, relative to SOURCE_DIR), each by its
# path and content, so that a build whose sources differ has another hash.
file(STRINGS "${LIST}" files)
set(all "")
foreach(file IN LISTS files)
    file(SHA256 "${SOURCE_DIR}/${file}" hash)
    string(APPEND all "${file} ${hash}\n")
endforeach()
string(SHA256 hash "${all}")
file(WRITE "${OUT}.new" "#pragma once\n#define KESTROVA_SOURCE_HASH \"${hash}\"\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
