#pragma once
// Parameter keys of the six physics events, each written once.
#include <string>

/// Names of the parameters of the trigger and collision events.
class CollisionEventKeys {
 public:
  static inline const std::string CONTACT_POINT_A{"contactPointA"};        ///< Vector3, enter events only.
  static inline const std::string CONTACT_POINT_B{"contactPointB"};        ///< Vector3, enter events only.
  static inline const std::string NORMAL{"normal"};                        ///< Vector3 normal on B, enter events only.
  static inline const std::string DIRECTION_SIGN{"directionSign"};         ///< float, -1 when the ghost is object A.
  static inline const std::string COLLISION_POINTS_0{"collisionPoints0"};  ///< std::vector<Vector3> on A.
  static inline const std::string COLLISION_POINTS_1{"collisionPoints1"};  ///< std::vector<Vector3> on B.
  static inline const std::string TYPE{"type"};                            ///< string, the other entity's name.
  static inline const std::string TARGET_NAME{"targetName"};               ///< string, the receiving side's name.
  static inline const std::string TARGET_TAG{"targetTag"};                 ///< string, the receiving side's tag.
  static inline const std::string OTHER_NAME{"otherName"};                 ///< string, the opposite side's name.
  static inline const std::string OTHER_TAG{"otherTag"};                   ///< string, the opposite side's tag.
  static inline const std::string TARGET{"target"};                        ///< Entity*, the receiving side.
  static inline const std::string OTHER{"other"};                          ///< Entity*, the opposite side.
};
