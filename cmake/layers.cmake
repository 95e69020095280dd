# The layers of src/, lowest first. Each is a folder and a static library of its own; a file
# includes headers of its own folder and of the folders named before it, never after it, and
# always with the folder's name ("fiscal/fiscalmodule.h"). cmake/checklayers.cmake holds every
# build to this order.
set(ORVO_LAYERS process logdb models settings network connectivity fiscal health ui app cli)
