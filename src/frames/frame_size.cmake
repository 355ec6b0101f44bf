# The size in pixels of every frame picture: check_frames.cmake holds the pictures to it, and the
# web page scales frame 0's <img> by it to cover the canvas as the program's drawing does.
set(MORVANE_FRAME_WIDTH 1024)
set(MORVANE_FRAME_HEIGHT 768)
