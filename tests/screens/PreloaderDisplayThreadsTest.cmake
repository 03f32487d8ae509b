# The loading tests run the game's loading tasks on the generated asset tree.
add_dependencies(${exe} kelmorvane_assets)
# Hundreds of uploads on a software device, also under ThreadSanitizer.
set(test_timeout 600)
