# The parts of the device from the bottom up, each with the parts directly below it. A part uses (includes
# and calls) only the parts below it, so the libraries link in this order and a cycle does not link; the
# test device_layers checks the includes and the symbols against this table.
set(CE_DEVICE_PARTS common gdi host system files registry timed sound resources kernel controls dialogs commdlg shell startup)
set(CE_PART_BELOW_common "")
set(CE_PART_BELOW_gdi common)
set(CE_PART_BELOW_host gdi)
set(CE_PART_BELOW_system host)
set(CE_PART_BELOW_files system)
set(CE_PART_BELOW_registry system)
set(CE_PART_BELOW_timed system)
set(CE_PART_BELOW_sound system)
set(CE_PART_BELOW_resources system)
set(CE_PART_BELOW_kernel files registry timed sound resources)
set(CE_PART_BELOW_controls kernel)
set(CE_PART_BELOW_dialogs controls)
set(CE_PART_BELOW_commdlg dialogs)
set(CE_PART_BELOW_shell kernel)
set(CE_PART_BELOW_startup commdlg shell)
