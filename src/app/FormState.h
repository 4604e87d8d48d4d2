#pragma once

// Where the main window is in its life: layout passes stop once it is closing.
enum class TFormState { Creating, Running, Closing };
