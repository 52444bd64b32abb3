# Colour sets of the board, one block per theme.
#
# Every picture template in images/src/ names its colours as @NAME@; the names
# are listed in QUILLOMAR_THEME_COLOURS below and each theme gives all of them.
# To retint a theme, change its values here and rebuild: the pictures are
# generated again from the templates.

set(QUILLOMAR_THEMES blue green gray red)

set(QUILLOMAR_THEME_COLOURS
    WALL_TOP      # back wall, upper part
    WALL_BOTTOM   # back wall, lower part
    MARQUEE       # the board along the top that carries the time lamps
    AWNING        # coloured stripes of the awning
    AWNING_LIGHT  # the stripes between them, and the cream centres of badges
    CURTAIN       # side curtains
    CURTAIN_DARK  # folds of the curtains
    PAINT_LIGHT   # targets, gun, player boxes: highlight
    PAINT         # ... main paint
    PAINT_DARK    # ... shade
    INK           # outlines
    TRIM          # golden trimmings: rivets, stars, rims
    PANEL         # the face under the program's text panel
    RING          # coloured rings of the bullseye on the target's back
    BULL          # the bullseye's centre
    CROSS         # aiming cross
    CROSS_EDGE    # rim around the aiming cross
)

# Синяя
set(blue_WALL_TOP     "#3a73d6")
set(blue_WALL_BOTTOM  "#1d449a")
set(blue_MARQUEE      "#14224a")
set(blue_AWNING       "#2f7bf0")
set(blue_AWNING_LIGHT "#fff6e0")
set(blue_CURTAIN      "#2358c4")
set(blue_CURTAIN_DARK "#102f78")
set(blue_PAINT_LIGHT  "#bfe0ff")
set(blue_PAINT        "#4aa3ff")
set(blue_PAINT_DARK   "#1d63cc")
set(blue_INK          "#0c2150")
set(blue_TRIM         "#ffcc33")
set(blue_PANEL        "#000000")
set(blue_RING         "#2f7bf0")
set(blue_BULL         "#ff3b3b")
set(blue_CROSS        "#ff2d3f")
set(blue_CROSS_EDGE   "#ffffff")

# Зелёная
set(green_WALL_TOP     "#35a457")
set(green_WALL_BOTTOM  "#1c6e35")
set(green_MARQUEE      "#103a20")
set(green_AWNING       "#2fb552")
set(green_AWNING_LIGHT "#fff6e0")
set(green_CURTAIN      "#23913f")
set(green_CURTAIN_DARK "#0f5726")
set(green_PAINT_LIGHT  "#d2f7c8")
set(green_PAINT        "#66d46c")
set(green_PAINT_DARK   "#249a3d")
set(green_INK          "#0b3a19")
set(green_TRIM         "#ffcc33")
set(green_PANEL        "#000000")
set(green_RING         "#2fb552")
set(green_BULL         "#ff3b3b")
set(green_CROSS        "#ff2d3f")
set(green_CROSS_EDGE   "#ffffff")

# Серая: light targets around the dark grey text panels, warm orange accents
set(gray_WALL_TOP     "#858e99")
set(gray_WALL_BOTTOM  "#59616b")
set(gray_MARQUEE      "#2a2f35")
set(gray_AWNING       "#7c8692")
set(gray_AWNING_LIGHT "#ffffff")
set(gray_CURTAIN      "#6c7580")
set(gray_CURTAIN_DARK "#3c434b")
set(gray_PAINT_LIGHT  "#ffffff")
set(gray_PAINT        "#e6eaee")
set(gray_PAINT_DARK   "#a9b2bc")
set(gray_INK          "#2a2f35")
set(gray_TRIM         "#ffa928")
set(gray_PANEL        "#555555")
set(gray_RING         "#5f6974")
set(gray_BULL         "#ff7a1a")
set(gray_CROSS        "#ff2d3f")
set(gray_CROSS_EDGE   "#ffffff")

# Красная
set(red_WALL_TOP     "#d04545")
set(red_WALL_BOTTOM  "#8f1f24")
set(red_MARQUEE      "#3a0e14")
set(red_AWNING       "#e53935")
set(red_AWNING_LIGHT "#fff6e0")
set(red_CURTAIN      "#b4232b")
set(red_CURTAIN_DARK "#6b0f17")
set(red_PAINT_LIGHT  "#ffd0c6")
set(red_PAINT        "#ff5d52")
set(red_PAINT_DARK   "#c2262c")
set(red_INK          "#45090e")
set(red_TRIM         "#ffcc33")
set(red_PANEL        "#000000")
set(red_RING         "#e53935")
set(red_BULL         "#ffcc33")
set(red_CROSS        "#1e6fff")
set(red_CROSS_EDGE   "#ffffff")
