# QUARVEL_SANITIZE: "" (off), "address" (ASan + UBSan) or "thread" (TSan).
set(QUARVEL_SANITIZE "" CACHE STRING "Sanitizer build: address or thread")
if(QUARVEL_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(QUARVEL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
