# Every target of the project builds warning-clean.
add_compile_options(-Wall -Wextra -Werror)
