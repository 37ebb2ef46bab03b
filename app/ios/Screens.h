// The screens of the application, registered for the core to reach them.
#pragma once

// Fills the screen registry with every screen's factory.
void registerScreens();
