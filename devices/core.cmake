# SPDX-License-Identifier: GPL-3.0-or-later
# The family-neutral device description and the configuration file.
add_library(kv_devices STATIC
  ${CMAKE_CURRENT_LIST_DIR}/device_properties.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_properties_list.cpp
)
target_include_directories(kv_devices PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kv_devices PUBLIC kv_modbus kv_model kv_base Qt6::Core)
kv_qt_pch(kv_devices)
