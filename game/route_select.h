// The route selection (scene 3).
#pragma once

struct RouteEntry {
  char answer[128];
  char scriptPath[128];     // "NULL" for the row back to the title
  int number;
};

extern RouteEntry routeTable[8];

// Runs the screen; leaves currentScene at 1, 0 or 9999.
void RunRouteSelectScene();
