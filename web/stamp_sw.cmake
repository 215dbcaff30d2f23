# Writes SITE/sw.js from SOURCE with its cache named after the build's files.
set(hashes "")
foreach(f motorpool.js motorpool.wasm motorpool.data motorpool.worker.js index.html shell.js manifest.webmanifest)
  file(SHA256 "${SITE}/${f}" h)
  string(APPEND hashes "${h}")
endforeach()
string(SHA256 MP_BUILD_ID "${hashes}")
string(SUBSTRING "${MP_BUILD_ID}" 0 16 MP_BUILD_ID)
configure_file("${SOURCE}" "${SITE}/sw.js" @ONLY)
