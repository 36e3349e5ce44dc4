/*
 * Sets up the built-in controls by calling each one's own registration function.
 */
#include "classes.h"

namespace ce::controls {

void registerStandardClasses() {
    registerEditClass();
    registerButtonClass();
    registerStaticClass();
    registerListBoxClass();
    registerComboBoxClass();
}

}  // namespace ce::controls
